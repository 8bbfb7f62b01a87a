#pragma once
// The core for Qt code: its tables have members named "slots", which Qt defines as a keyword.

#pragma push_macro("slots")
#undef slots
#include "vaultdesk/core/vault_core.h"
#pragma pop_macro("slots")
