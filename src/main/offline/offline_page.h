// The offline page of the main window: when the remote page cannot be loaded, the webview shows
// this page of the shell's own instead of the engine's error page, and it retries the start
// address every 10 seconds.
#pragma once

#include <string>
#include <string_view>

#include "platform/webview/webview.h"

namespace velka::offline {

// Whether a failed main-frame load shows the offline page. Not for a load replaced by another
// one, nor for a load the engine's policy ended (a download, an address it cannot show, such as
// mailto:): the page shown before stays, as in a browser.
bool shows_offline_page(const platform::LoadFailure& failure);

// "کدِ خطا · error " and the number in decimal.
std::string offline_status_line(int code);
// For HTML text: & < > and the double quote as entities; the apostrophe stays.
std::string escape_html_text(std::string_view text);
// The template filled with the title, the status line of `code` and the retry of the start
// address, written as a script string literal that can end neither the string nor the script
// element it stands in.
std::string offline_page_html(std::string_view title, int code, std::string_view start_address);

// Suppresses the engine's own error page on every failed main-frame load of `window` and shows
// the offline page for those that shows_offline_page accepts; the handler stays for the window's
// life.
platform::Result<void> install_offline_page(const platform::ShellWindow& window, std::string title,
                                            std::string start_address);

}  // namespace velka::offline
