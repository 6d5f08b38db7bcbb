// The settings module's sources replace this file.
namespace orv_menu_settings_placeholder {
int keep() {
  return 0;
}
}  // namespace orv_menu_settings_placeholder
