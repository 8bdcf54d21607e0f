/*
 * Joins the given address unchanged into the play-page URL on port 11717.
 */
#include "qr/PlayPageUrl.h"

namespace qr {

std::string PlayPageUrl(const std::string& address) { return "http://" + address + ":11717/play/"; }

}  // namespace qr
