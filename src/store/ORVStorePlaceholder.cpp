// The map store's sources replace this file.
namespace orv_store_placeholder {
int keep() {
  return 0;
}
}  // namespace orv_store_placeholder
