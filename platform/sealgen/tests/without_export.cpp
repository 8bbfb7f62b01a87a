// A library named like Sealgen that lacks its export.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
