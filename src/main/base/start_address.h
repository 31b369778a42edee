// The start address: the panel address, or an https address on the panel host given as the first
// command-line argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url/url.h"

namespace velka::shell {

// `args` is the whole command line, argument 0 (the program) included. Only argument 1 is looked
// at; an accepted one is kept exactly as typed, a rejected one is dropped without a word.
std::string choose_start_address(const std::vector<std::string>& args);

enum class PanelHostVerdict { kAccepted, kNoPanelAddress, kBadAddress, kForeignHost };

struct PanelHostCheck {
  PanelHostVerdict verdict = PanelHostVerdict::kBadAddress;
  std::string normalised;  // the parser's text of the address, when accepted
};

// The parsed address when it is a web address, an http or https URL as the parser reads it
// (scheme in any case, blanks around it ignored); none for any other address and for one that
// does not parse. It decides whether the main window opens an address and gets the offline page.
std::optional<platform::Url> web_address(std::string_view address);

// Whether `address` parses as an https URL whose host is the panel host. Port, user information,
// path, query and fragment are not compared.
PanelHostCheck check_panel_host_address(std::string_view address);

// The verdict of check_panel_host_address alone, without the parser's text.
bool is_panel_host_https(std::string_view address);

}  // namespace velka::shell
