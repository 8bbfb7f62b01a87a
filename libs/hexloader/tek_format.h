#pragma once
// A Tektronix placeholder: loading reads nothing and succeeds, saving writes an empty file.

#include "libs/hexloader/file_op.h"

class HEXLOADER_API CTek : public CFileOP {
 protected:
  int Load_aux(IDataArea&, const unsigned char*, unsigned long, unsigned long) override { return 0; }
  int Save_aux(IDataArea&, fb::IByteSink&, unsigned long) override { return 0; }
};
