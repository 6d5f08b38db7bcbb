#pragma once

// Texts of the engine exceptions raised by the query side (the byte layer's
// and the index file's texts are in utils/Exception.h and
// datastructure/index/IndexErrors.h).
namespace quarrix::errors {

// Levenshtein::_compute given a segment that leaves the word.
inline constexpr const char* kInvalidOffsetLength = "Invalid offset/length";
// A ranking order holding a criterion above 6.
inline constexpr const char* kInvalidSortCriteria =
    "Invalid value for sortCriteria selector, you should use constants of RankingCriteria file";

}  // namespace quarrix::errors
