// Sample external data source: every zone is filled with a pattern of its own, byte k of the
// zone handed over at call index n being (k + 0x10 * n) mod 256.

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

SAMPLE_EXPORT bool GetExternData(int index, int size, unsigned char* data) {
  if (index < 0 || size < 0) return false;
  for (int k = 0; k < size; ++k) data[k] = static_cast<unsigned char>(k + 0x10 * index);
  return true;
}
