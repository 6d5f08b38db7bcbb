#pragma once

namespace quarrix {

// Base of the two AND operands (StdANDOperand over standard lists,
// CptANDOperand over compact lists). The query builder returns one; the search
// looks at kind() to take the matching code path and casts.
class ANDOperand {
 public:
  enum class Kind { Standard, Compact };

  virtual ~ANDOperand() = default;
  ANDOperand(const ANDOperand&) = delete;
  ANDOperand& operator=(const ANDOperand&) = delete;

  Kind kind() const { return kind_; }

 protected:
  explicit ANDOperand(Kind kind) : kind_(kind) {}

 private:
  Kind kind_;
};

}  // namespace quarrix
