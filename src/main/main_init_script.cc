#include "src/main/main_init_script.h"

#include "src/main/base/script_literal.h"

namespace velka::shell {

std::string main_init_script(std::string_view start_address,
                             const std::optional<std::string>& language, std::string_view bridge) {
  std::string script = "window.__VQ_PANEL_URL=";
  script += script_string_literal(start_address);
  script += ";\nwindow.__VQ_BOOT_LANG=";
  script += script_string_literal(language.value_or(""));
  script += ";\n";
  script += bridge;
  return script;
}

}  // namespace velka::shell
