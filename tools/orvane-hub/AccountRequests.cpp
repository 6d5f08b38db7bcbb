/*
 * Runs four one-shot account requests: a controller is called statically, its reply is printed,
 * and the outcome becomes the exit code. A caller first asks isAccountRequestsCommand, then
 * accountRequestsCommandWellFormed, and only then runAccountRequestsCommand, since the last two
 * index `words` without checking its length. Nothing is kept between calls.
 */
#include "orvane-hub/AccountRequests.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "accounts/ORVHubFriendFinderController.h"
#include "accounts/ORVHubUserProfileController.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVHubUser.h"
#include "orvane-hub/Users.h"

namespace orvhubtool {

namespace {

std::string codeText(const std::optional<std::int64_t>& code) {
  return code ? std::to_string(*code) : "-";
}

// "success: yes|no", then the message and the code (a dash for none).
void printReply(const ORVHubResponse& response) {
  std::printf("success: %s\n", response.success() ? "yes" : "no");
  std::printf("message: %s\n", response.msg().value_or("-").c_str());
  std::printf("code: %s\n", codeText(response.errorCode()).c_str());
}

// The addresses of "--emails A,B", in order; an empty text is no address.
std::vector<std::string> splitEmails(const std::string& text) {
  // Empty pieces are dropped: "a,,b," gives a and b. The second comma sits at `start`, so nothing
  // is added; after the last comma `start` equals the size, 5, and one final pass finds no comma
  // and ends the loop. Spaces are kept as part of an address.
  std::vector<std::string> emails;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > start) emails.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return emails;
}

int forgot(const std::string& email) {
  const ORVHubResponse response = ORVHubUserProfileController::forgotPwd(email);
  std::printf("password reset for %s\n", email.c_str());
  printReply(response);
  // The id is printed on success only and the user text on failure only, the latter just when the
  // Hub sent one.
  if (response.success()) {
    std::printf("whoami: %s\n", codeText(response.whoAmI()).c_str());
  } else if (const auto text = response.errorUserMsg()) {
    std::printf("user text: %s\n", text->c_str());
  }
  return response.success() ? 0 : 1;
}

int whoAmI() {
  const ORVHubResponse response = ORVHubUserProfileController::whoAmI();
  // A success without an id counts as a failure here, so "whoami: failed" can be followed by
  // "success: yes".
  if (response.success() && response.whoAmI()) {
    std::printf("whoami: %lld\n", static_cast<long long>(*response.whoAmI()));
    return 0;
  }
  std::printf("whoami: failed\n");
  printReply(response);
  return 1;
}

int ownProfile() {
  const ORVHubUserResponse reply = ORVHubUserProfileController::getUserProfile();
  // Both parts are tested because the user is dereferenced below; a success that brings no user
  // ends with 1.
  if (!reply.response.success() || !reply.user) {
    std::printf("profile: failed\n");
    printReply(reply.response);
    return 1;
  }
  printProfile(*reply.user);
  return 0;
}

int findFriends(const std::string& emails) {
  const ORVHubUsersResponse found =
      ORVHubFriendFinderController::findFriendsForEmail(splitEmails(emails));
  if (!found.response.success()) {
    std::printf("findfriends: failed\n");
    printReply(found.response);
    return 1;
  }
  std::printf("findfriends: %zu users\n", found.users.size());
  for (const auto& user : found.users) {
    // The quoted name is a temporary string that lives until the printf call ends, so its c_str()
    // stays valid for the call.
    std::printf("  user: Hub id %s, name %s\n", codeText(user->hubID()).c_str(),
                user->name() ? ("\"" + *user->name() + "\"").c_str() : "-");
  }
  return 0;
}

}  // namespace

bool isAccountRequestsCommand(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string& command = words[0];
  // "profile ID" is another user's (Users); the word alone is the own profile.
  if (command == "profile") return words.size() == 1;
  return command == "forgot" || command == "whoami" || command == "findfriends";
}

bool accountRequestsCommandWellFormed(const std::vector<std::string>& words,
                                      const base::CommandLine& args) {
  const std::string& command = words[0];
  // This check is what lets the run function read words[1].
  if (command == "forgot") return words.size() == 2 && !words[1].empty();
  // The option must be present, but its text is not examined; an empty text leads to a search with
  // an empty list.
  if (command == "findfriends") return words.size() == 1 && args.value("emails").has_value();
  return words.size() == 1;
}

int runAccountRequestsCommand(const std::vector<std::string>& words,
                              const base::CommandLine& args) {
  const std::string& command = words[0];
  if (command == "forgot") return forgot(words[1]);
  if (command == "whoami") return whoAmI();
  if (command == "profile") return ownProfile();
  // The empty fallback matters only if the well-formed check was skipped.
  if (command == "findfriends") return findFriends(args.value("emails").value_or(""));
  return 2;
}

}  // namespace orvhubtool
