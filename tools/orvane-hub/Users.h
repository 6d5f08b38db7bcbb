#pragma once

#include <string>
#include <vector>

class ORVHubUser;

// The user commands of orvane-hub: the data facade's active user, users,
// follows and counts read from the Hub, and the log-out.
namespace orvhubtool {

// Whether the words form one of these commands (user, profile ID, stats ID...,
// following [ID], followers ID, search TEXT, recommended MAPID, lists, rated ID,
// logout).
bool isUsersCommand(const std::vector<std::string>& words);

// Runs the command on the configured shell's Hub store and prints what the
// facade's callback or result received. user: the active user (made on first
// use). profile ID: that user's profile with its counts. stats ID...: the
// counts the Hub gives for those users. logout: the store before and after
// (the same installation id, a fresh self user). following [ID], followers ID,
// search TEXT: one page of users (the first), then "offset" and "rest";
// following without ID is the active user's, from the store when the Hub
// cannot be reached. recommended MAPID: the map's recommended users fetched
// and stored, then listed with their scores and counts. lists: the personal
// lists with their counts. rated ID: the cities where that user rated places
// (the active user's and followed users' from the store). Exit code: 0 done, 1 the Hub
// answered a failure or the store could not be opened, 2 a wrong id.
int runUsersCommand(const std::vector<std::string>& words);

// Prints a user's profile as "profile ID" does: ids, name and state, then
// about, location, website and avatar, then the counts.
void printProfile(const ORVHubUser& user);

}  // namespace orvhubtool
