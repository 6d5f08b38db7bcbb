#pragma once

// Base of the label symbolizers (text and shield).
class common_symb {
 public:
  virtual ~common_symb() = default;
  // -1 for every label symbolizer; the style's type code lives in symb_Obj.
  virtual int get_symbolizer_type() const { return -1; }
};
