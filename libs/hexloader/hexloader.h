#pragma once
// Everything a program that links Hexloader uses.

#include "libs/hexloader/data_area.h"
#include "libs/hexloader/file_op.h"
#include "libs/hexloader/hex_format.h"
#include "libs/hexloader/jedec_format.h"
#include "libs/hexloader/pof_format.h"
#include "libs/hexloader/srecord_format.h"
#include "libs/hexloader/tek_format.h"
