/*
 * Looks for a site file first in the program's folder and then in the settings folder. The first
 * file that can be read decides the start: if it parses, its description and pace go into the
 * settings along with a status naming it. If it does not parse, its error becomes the start status
 * and the settings keep the built-in site. With no readable file, the status warns only when
 * SiteConfigured rejects the search endpoint.
 */
#include "scrape/site_start.h"

#include <optional>
#include <utility>

#include "scrape/phrases.h"
#include "scrape/search.h"
#include "scrape/site_file.h"
#include "text/files.h"

namespace vellumara {

std::vector<std::string> SiteFilePlaces(std::string_view programDirectory,
                                        std::string_view settingsDirectory) {
  std::vector<std::string> places;
  for (std::string_view directory : {programDirectory, settingsDirectory}) {
    // Empty folders are left out, and the order puts the program's folder first.
    if (!directory.empty()) places.push_back(JoinPath(directory, kSiteFileName));
  }
  return places;
}

void UseSite(SiteSettings& settings, SiteDescription site) {
  // The pace values are copied into the settings before the move below empties site.
  settings.pageTries = site.tries;
  settings.maxFailuresInARow = site.giveUpAfter;
  settings.pauseBetweenRequestsMs = site.pauseMs;
  settings.siteFile = std::move(site);
}

SiteSettings StartSite(SiteSettings settings, const std::vector<std::string>& places) {
  for (const std::string& path : places) {
    const std::optional<Bytes> bytes = ReadWholeFile(path);
    // A missing or unreadable file passes on to the next place.
    if (!bytes) continue;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    SiteFileResult read =
        ParseSiteFile(text, BuiltInSite(settings.searchEndpoint, settings.siteBase));
    // A broken file ends the search: later places are not tried, and no site file is used.
    if (!read.site) {
      settings.siteFileProblem = SiteFileProblemStatus(path, read.error.line, read.error.what);
      settings.startStatus = settings.siteFileProblem;
      return settings;
    }
    settings.startStatus = SiteFileReadStatus(path, read.site->name);
    UseSite(settings, std::move(*read.site));
    return settings;
  }
  if (!SiteConfigured(settings.searchEndpoint)) {
    settings.startStatus = ScrapePhrases().noSiteConfigured;
  }
  return settings;
}

SiteSettings StartSite() {
  return StartSite(SiteSettings{}, SiteFilePlaces(RunDirectory(), SettingsDirectory()));
}

}  // namespace vellumara
