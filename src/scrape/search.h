// The Search command: the typed novel name becomes rows of the result list.
//
//   Text status = SearchNovels(EditGetText(controls.编辑框1), controls.超级列表框1);
//   SetStatus(status);
//
// Runs on the window's thread and keeps the window answering through PumpEvents.
#pragma once

#include "scrape/site.h"
#include "scrape/site_description.h"
#include "text/text.h"
#include "window/window_ops.h"

namespace vellumara {

// SearchAddress: the site's search address for name: "{name}" replaced by the
// name's bytes in the site's charset for it, percent-encoded (all but
// letters, digits and -._~).
[[nodiscard]] Text SearchAddress(std::string_view name, const SiteDescription& site);
// The same for the built-in site at endpoint: the endpoint, the encoded name,
// then "&s=" + the site id + "&nsid=&entry=1".
[[nodiscard]] Text SearchAddress(std::string_view name, std::string_view endpoint = SearchEndpoint);

// SiteConfigured: whether address names a real site rather than the
// placeholder a build has when nobody gave it the site's addresses.
[[nodiscard]] bool SiteConfigured(std::string_view address);

// SearchNovels: asks the search service for name and appends one row per result
// to resultList (columns 0 address, 1 name, 2 introduction or "暂无简介",
// 3 author). The caller has emptied the list. Yields the status text to show:
// "搜索完成!", that nothing was found, that the program has no site or its
// site file cannot be used, or why the search service could not be asked.
[[nodiscard]] Text SearchNovels(const Text& name, Control* resultList,
                                const SiteSettings& settings = {});

}  // namespace vellumara
