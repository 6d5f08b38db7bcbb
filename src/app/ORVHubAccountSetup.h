#pragma once

namespace orvapp {

// Installs what the data facade asks of the modules above the Hub store: the
// personal lists (whether the user has any, and their reset at a log-out)
// from the list service, the application icon's badge and active state, the
// location events, and the blocked or deleted account's alert through the
// alert utility; the facade counts foreground time from each activation to
// the next resignation. The account's requests
// (profile, picture, deletion, friend finder, push token) keep their least
// form until the accounts module installs its own. Main thread, at start-up,
// after the Hub store and the user data are installed.
void installHubAccountServices();

}  // namespace orvapp
