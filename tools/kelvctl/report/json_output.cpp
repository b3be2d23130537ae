#include "tools/kelvctl/report/json_output.h"

namespace kelvctl {

std::string JsonText(const Json& document) { return document.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace kelvctl
