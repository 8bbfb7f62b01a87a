#include "libs/hexloader/tests/hexloader_fixture.h"
