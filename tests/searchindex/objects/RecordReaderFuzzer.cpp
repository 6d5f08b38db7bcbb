// libFuzzer target: the record reader over arbitrary bytes. The first byte
// picks the format version and the order of reads; every read either returns
// a value or raises QXException, never reads outside its range.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  // A copy of exactly the record's bytes, so that the sanitizer sees any
  // read past them.
  const std::vector<uint8_t> record(data + 1, data + size);
  const uint64_t version = control % 12;
  for (unsigned start = 0; start < 14; ++start) {
    QXDeserializer d(record.data(), record.size(), version);
    try {
      for (unsigned i = 0; i < 64; ++i) {
        switch ((start + i * (1u + control / 12)) % 14) {
          case 0:
            d.readUnsignedInteger();
            break;
          case 1:
            d.readInteger();
            break;
          case 2:
            d.readByte();
            break;
          case 3:
            d.readChar();
            break;
          case 4:
            d.readString();
            break;
          case 5:
            d.readBuffer();
            break;
          case 6:
            d.readFloat();
            break;
          case 7:
            d.readDouble();
            break;
          case 8:
            d.readLatitudeLongitude();
            break;
          case 9:
            d.readUnsignedIntegerFull(i % 10);
            break;
          case 10:
            d.skipString();
            break;
          case 11:
            d.skipBuffer();
            break;
          case 12:
            d.seek(i);
            break;
          default:
            d.reset();
            break;
        }
      }
    } catch (const QXException&) {
    }
  }
  return 0;
}
