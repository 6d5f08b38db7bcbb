#pragma once

#include <string>

namespace base {
class CommandLine;
}

namespace orvscreen {

// The rating screens, each in a navigation stack as the program opens it,
// written as a PNG after the Hub (--hub-url) and the stores have answered:
//
// "ratings --map ID": the Ratings overview of installed map ID as the map
// screen's ratings button opens it (the root of its own stack, toolbar
// shown), with the map's recommended users from the Hub. Prints the
// sections and their rows.
//
// "rating --id R": the detail of the stored rating R (its local id) pushed
// above the Ratings overview of the active map. Prints its rows.
//
// "write-rating --map ID --id N [--mark M --text T --save]": the "Rate"
// screen of place N of installed map ID, opened from its place screen; M
// chooses the mark (heart, like, ok, bad, or 0 to 3), T is typed as the
// text, --save taps Save and prints the stored row.
//
// "rated-places --user HUBID": the cities in which that Hub user rated
// places, pushed above the user's profile as its ratings count opens it:
// from the store for the device's own user and the users it follows, else
// from the Hub. Prints the rows.
//
// The maps are open and the shell configured. Exit code 0; 1 when the
// screen shows an error, a place, map or rating is missing, or the picture
// cannot be written; 2 for wrong arguments.
bool isRatingScreen(const std::string& screenName);
int runRatingScreen(const std::string& screenName, const base::CommandLine& args,
                    const std::string& out);

}  // namespace orvscreen
