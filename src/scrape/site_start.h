// The site the program starts with: a site file beside the program, else one
// in the user's settings folder, else the built-in site. Read once, at start,
// for both front ends.
//
//   SiteSettings settings = StartSite();      // settings.startStatus says what was read
//   AttachCommands(window.controls(), settings);
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scrape/site.h"

namespace vellumara {

inline constexpr std::string_view kSiteFileName = "vellumara-site.ini";

// SiteFilePlaces: where a site file is looked for, in order: beside the
// program (a portable folder), then in the user's settings folder. A folder
// left empty is not looked in.
[[nodiscard]] std::vector<std::string> SiteFilePlaces(std::string_view programDirectory,
                                                      std::string_view settingsDirectory);

// StartSite: settings for the site of the first site file that places hold:
// its description and pace, and the start status "已读取站点文件:..."; for a
// file that cannot be used, the status "站点文件有误:..." that every command
// answers with. Without a file: the built-in site, with a status only when
// the build has no site addresses. The file is read once, here.
[[nodiscard]] SiteSettings StartSite(SiteSettings settings, const std::vector<std::string>& places);
// The same for the program: beside RunDirectory(), then in SettingsDirectory().
[[nodiscard]] SiteSettings StartSite();

// UseSite: settings that follow site, a site file's description: its pace
// goes onto the settings' knobs.
void UseSite(SiteSettings& settings, SiteDescription site);

}  // namespace vellumara
