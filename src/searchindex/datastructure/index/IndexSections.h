#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "searchindex/datastructure/index/IndexHeader.h"
#include "searchindex/utils/BinaryReader.h"

namespace quarrix {

// The sections of a compiled index file (IndexFormat.h), located in place:
// the header, the document offsets, the documents buffer and the trie
// buffers. Nothing is copied except the offsets of a version-0 file, which are
// stored as differences and summed here. The file bytes are untrusted: every
// read is bounds-checked and raises quarrix::Exception (errors::kNotAnIndex,
// errors::kIndexVersion, errors::kInvalidBinaryFile for a missing documents
// buffer, and the byte layer's texts for truncated data).
//
// The bytes must stay mapped and unchanged while the sections and any reader
// taken from them are in use. Reads do not change the object: any number of
// threads may read at once.
class IndexSections {
 public:
  // Parses fields 1 to 14 of the file held by the reader's range.
  explicit IndexSections(const BinaryReader& file);

  const IndexHeader& header() const { return header_; }
  uint32_t nbDocs() const { return header_.nbDocs; }

  // The documents buffer, and the trie buffers (no data when the version or
  // the geo flag leaves a trie out, or when the file stores the absent
  // buffer).
  const BinaryReader& documents() const { return documents_; }
  const BinaryReader& wordTrie() const { return wordTrie_; }
  const BinaryReader& uidTrie() const { return uidTrie_; }
  const BinaryReader& exactTagTrie() const { return exactTagTrie_; }
  const BinaryReader& geoTrie() const { return geoTrie_; }

  // Offset of document did's record from the first byte of the documents
  // buffer. A did at or above nbDocs() raises errors::kInvalidDocumentId
  // before the offsets table is read.
  uint64_t documentOffset(uint32_t did) const;

  // A reader positioned on document did's record (its stored name string,
  // then its user-data buffer), ending with the documents buffer. Raises
  // errors::kInvalidDocumentId, or errors::kInvalidPosition for an offset
  // beyond the documents buffer.
  BinaryReader record(uint32_t did) const;

  // The user data of document did (a reader without data when the record has
  // none); its stored name goes to *name when given, else it is skipped.
  BinaryReader getEntry(uint32_t did, std::u16string* name = nullptr) const;

 private:
  IndexHeader header_;
  BinaryReader offsets_;
  std::vector<uint64_t> version0Offsets_;
  BinaryReader documents_;
  BinaryReader wordTrie_;
  BinaryReader uidTrie_;
  BinaryReader exactTagTrie_;
  BinaryReader geoTrie_;
};

}  // namespace quarrix
