#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "renderer/geometry.h"

namespace orvane {

// One map object that takes part in drawing one tile: its id, its place in
// the drawing order, its texts and its geometry (bitmap pixels, y down).
//
// Texts come as UTF-8 (from the binary map) and are turned into UTF-16 on
// first use through the renderer's transcoder; add-on features set UTF-16
// texts at once. Not copyable: the render pass hands features around by
// pointer and counts their uses.
class feature {
 public:
  // The eight texts, in this order.
  enum text_slot : int {
    NAME = 0,
    NAME_EN,
    NAME_DE,
    NAME_IT,
    NAME_FR,
    NAME_ES,
    REF,
    HOUSENUMBER,
    TEXT_SLOT_COUNT
  };

  // A feature with sortIndex 1000000, status 0, matchOverlapId 0, primary
  // set, useCount 1, no texts and no geometry.
  feature(std::uint32_t fid, std::uint32_t ruleGroupId, std::int32_t kind);
  ~feature();
  feature(const feature&) = delete;
  feature& operator=(const feature&) = delete;

  std::uint32_t fid() const { return fid_; }
  std::uint32_t ruleGroupId() const { return ruleGroupId_; }
  // First key of the drawing order.
  std::int32_t kind() const { return kind_; }
  void setKind(std::int32_t kind) { kind_ = kind; }
  // Second key of the drawing order.
  std::int32_t sortIndex() const { return sortIndex_; }
  void setSortIndex(std::int32_t index) { sortIndex_ = index; }
  // Byte length of the UTF-8 name as read from the binary map.
  std::int32_t nameLength() const { return nameLength_; }
  void setNameLength(std::int32_t length) { nameLength_ = length; }
  // The add-on columns "status" and "match_overlap_id".
  std::int32_t status() const { return status_; }
  void setStatus(std::int32_t status) { status_ = status; }
  std::uint32_t matchOverlapId() const { return matchOverlapId_; }
  void setMatchOverlapId(std::uint32_t id) { matchOverlapId_ = id; }
  // Point and text symbolizers are drawn only for primary features.
  bool primary() const { return primary_ != 0; }
  void setPrimary(bool primary) { primary_ = primary ? 1 : 0; }
  std::int32_t useCount() const { return useCount_; }
  void setUseCount(std::int32_t count) { useCount_ = count; }

  // The geometry, or null when the feature has none.
  geometry* get_geometry() const { return geometry_.get(); }
  // Replaces (and deletes) any earlier geometry.
  void set_geometry(std::unique_ptr<geometry> geometry);

  // A UTF-8 text as read (not converted yet), replacing the slot's texts.
  void setText(text_slot slot, std::string utf8);
  // The UTF-8 text of a slot, or null when it has none (or it was converted
  // and freed).
  const std::string* text(text_slot slot) const;

  // UTF-16 texts, or null when the feature has neither form. The name and
  // the ref keep their UTF-8 text after conversion; the house number and the
  // five language names free it.
  const std::u16string* getName();
  const std::u16string* getRef();
  const std::u16string* getHouseNumber();
  const std::u16string* getNameEN();
  const std::u16string* getNameDE();
  const std::u16string* getNameFR();
  const std::u16string* getNameIT();
  const std::u16string* getNameES();
  // Code 1 en, 2 de, 3 fr, 4 it, 5 es; null for any other code.
  const std::u16string* getLangString(int languageCode);
  // Name kind 1 name, 2 ref, 3 house number; null for any other kind
  // (elevation included).
  const std::u16string* getString(int nameKind);

  // Convert a UTF-8 text and store only the UTF-16 result; null: no effect.
  void setUniName(const char* utf8);
  void setUniRef(const char* utf8);
  void setUniHouseNumber(const char* utf8);
  void setUniNameEN(const char* utf8);
  void setUniNameDE(const char* utf8);
  void setUniNameIT(const char* utf8);
  void setUniNameFR(const char* utf8);
  void setUniNameES(const char* utf8);

  // True when any UTF-8 text is present or the UTF-16 name is.
  bool hasText() const;

 private:
  const std::u16string* unicode(text_slot slot, bool keepUtf8);
  void setUnicode(text_slot slot, const char* utf8);

  std::uint32_t fid_;
  std::uint32_t ruleGroupId_;
  std::int32_t kind_;
  std::int32_t sortIndex_ = 1000000;
  std::int32_t nameLength_ = 0;
  std::int32_t status_ = 0;
  std::uint32_t matchOverlapId_ = 0;
  std::uint8_t primary_ = 1;
  std::array<std::optional<std::string>, TEXT_SLOT_COUNT> utf8_;
  std::array<std::optional<std::u16string>, TEXT_SLOT_COUNT> unicode_;
  std::unique_ptr<geometry> geometry_;
  std::int32_t useCount_ = 1;
};

}  // namespace orvane
