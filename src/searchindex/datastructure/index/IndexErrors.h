#pragma once

// Texts of the engine exceptions raised by the inverted lists, their readers
// and the index compiler (the byte layer's texts are in utils/Exception.h).
namespace quarrix::errors {

// An in-memory list given a document below its last one.
inline constexpr const char* kInvalidDidOrder = "Invalid did <= previous did";
// An in-memory list given a position below the last one of the same document.
inline constexpr const char* kInvalidPositionOrder = "Invalid did position <= previous position";
// A list writer given a document not above the previous one; list readers
// raise it too for a stored list whose documents do not increase (damage).
inline constexpr const char* kInvalidWriterDid = "Invalid DID <= previousDID";
// A document number at or above the number of documents of the file.
inline constexpr const char* kInvalidDocumentId = "Invalid document number (did >= nbDocs)";

// Index compiler: caller contracts, refused instead of asserted.
inline constexpr const char* kUnsupportedFormatVersion =
    "The index compiler writes format versions 2, 4, 8, 9 and 11 only";
inline constexpr const char* kStandardListsNeedVersion5 =
    "Standard lists need format version 5 or later (older files are read as compact lists)";
inline constexpr const char* kInvalidSuggestNbResults = "suggestNbResults must be at least 1";
inline constexpr const char* kInvalidScoreOrder =
    "Invalid score: from format version 9 each entry must score one below the previous one, "
    "up to version 8 the score must equal the document id";
inline constexpr const char* kInvalidFieldOrder = "Invalid fieldID < previous fieldID";
inline constexpr const char* kTextOutOfBuffer = "Text to index lies outside its buffer";
inline constexpr const char* kNoDocument = "No document to add to";
inline constexpr const char* kInvalidGeoCell = "Geo cell out of range 0 .. 9999999";
inline constexpr const char* kCompilerAlreadyUsed = "Index compiler already compiled";

}  // namespace quarrix::errors
