/*
 * Turns the raw result of an HTTP request into the one outcome that callers inspect, and derives
 * the user's text and the account check from it. fromReply sorts a reply in a fixed order:
 * transport error, redirect, unreadable body, then the envelope, whose success decides which
 * fields are filled. The later queries work from the stored fields, so a setter called after
 * fromReply can change their answers.
 */
#include "hub/ORVHubResponse.h"

#include <utility>

#include "hub/ORVHubObject.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/net/Http.h"
#include "shell/ORVApplicationBundle.h"
#include "shell/ORVLocalization.h"

namespace {

std::optional<std::int64_t> integerOf(const nlohmann::json& envelope, const char* key) {
  const auto found = envelope.find(key);
  if (found == envelope.end()) return std::nullopt;
  return ORVHubObject::cNumber(*found);
}

}  // namespace

ORVHubResponse ORVHubResponse::transportFailure(std::string text) {
  ORVHubResponse response;
  response.errorCode_ = kTransportErrorCode;
  response.msg_ = std::move(text);
  return response;
}

ORVHubResponse ORVHubResponse::fromReply(const net::HttpResponse& reply,
                                         const ORVHubReplyReading& reading,
                                         const std::string& query) {
  if (reply.error) {
    std::string text = reply.error->message;
    // The test for an empty query matters: an empty string is found at position 0 of every text,
    // so without it each message would give way to the generic one. A message that quotes the
    // query is dropped whole, not trimmed.
    if (text.empty() || (!query.empty() && text.find(query) != std::string::npos)) {
      text = net::describe(reply.error->code);
    }
    return transportFailure(std::move(text));
  }
  // The Hub answers where it was asked; an answer that sends the request
  // elsewhere (where the access token and the user's notes would follow it)
  // is not the Hub's.
  if (reply.status >= 300 && reply.status < 400) {
    base::logWarning("hub") << "the Hub answered with HTTP " << reply.status
                            << "; redirects are not followed";
    return transportFailure("the Hub answered with a redirect (HTTP " +
                            std::to_string(reply.status) + "), which is not followed");
  }
  ORVHubResponse response;
  // Set before the body is parsed, so a 401 with an empty or HTML body still makes
  // userIsBlockedOrDeleted true after the early return below.
  response.unauthorized_ = reply.status == kUnauthorizedStatus;
  auto parsed = base::parseJson(reply.body, {kMaxReplyBytes, base::kJsonMaxDepth, kMaxReplyValues},
                                "a Hub reply");
  if (!parsed || !parsed->is_object()) return response;
  // The payload is moved out, never copied: a large reply is held once.
  nlohmann::json envelope = std::move(*parsed);
  const auto success = envelope.find("success");
  // A 401 whose body says "success" true still takes the failure branch, so its payload and
  // "whoami" are not kept.
  response.success_ = !response.unauthorized_ && success != envelope.end() &&
                      ORVApplicationBundle::boolValue(*success);
  if (response.success_) {
    const auto payload = envelope.find("return");
    if (payload != envelope.end()) response.hubResponseObject_ = std::move(*payload);
    if (reading.whoAmI) response.whoAmI_ = integerOf(envelope, "whoami");
    // The payload has left the envelope by now, so the time stamp is looked up in the member that
    // received it; an array or null payload leaves lastOnline_ empty.
    if (reading.timestamp && response.hubResponseObject_.is_object()) {
      response.lastOnline_ = integerOf(response.hubResponseObject_, "timestamp");
    }
  } else {
    const auto message = envelope.find("errorMessage");
    if (message != envelope.end())
      response.msg_ = ORVHubObject::cStr(*message, ORVHubObject::kMaxMessageLength);
    response.errorCode_ = integerOf(envelope, "errorCode");
    // Codes 6 and 16 are faults of the Hub's database, 17 and 18 an account
    // the Hub blocked or deleted: none says anything about the request.
    const auto code = response.errorCode_.value_or(0);
    // A missing code counts as 0 and so as a refusal: HTTP 200 with just {"success": false} gives
    // true, the same body under HTTP 503 gives false.
    response.refusedByHub_ = !response.unauthorized_ && reply.status < 500 && code != 6 &&
                             code != 16 && code != 17 && code != 18;
  }
  return response;
}

std::optional<std::string> ORVHubResponse::errorUserMsg() const {
  if (!errorCode_) return std::nullopt;
  // A failed log-in (15) and a deactivated or deleted account (17, 18) have no case here, so
  // callers get no text for them.
  switch (*errorCode_) {
    case kTransportErrorCode: {
      std::string text = ORVLocalization::localizedString(
          "Could not connect to %@. Please check your Internet connection.");
      // A translation may hold the mark at any position; the first one is replaced, and a text
      // without it is returned unchanged.
      if (const auto mark = text.find("%@"); mark != std::string::npos) {
        text.replace(mark, 2, "Orvane Hub");
      }
      return text;
    }
    case 1:
    case 2:
    case 3:
    case 4:
    case 28:
    case 29:
    case 30: {
      const auto address = ORVApplicationBundle::stringForInfoDictionaryKey("SUPPORT_EMAIL");
      if (!address || address->empty()) {
        return ORVLocalization::localizedString("An error occurred.");
      }
      // The space at the end is part of the lookup key and, in the English text, separates it from
      // the address.
      return ORVLocalization::localizedString("An error occurred. Please contact ") + *address;
    }
    case 6:
    case kDatabaseErrorCode:
      return ORVLocalization::localizedString("Orvane Hub Database connection error.");
    case 12:
      return ORVLocalization::localizedString(
          "User not found. Please verify your email address and try again.");
    case 14:
      return ORVLocalization::localizedString("The old password is incorrect.");
    case 19:
      return ORVLocalization::localizedString(
          "An error occurred while sending email. Please check the email address you entered.");
    default:
      return std::nullopt;
  }
}

bool ORVHubResponse::userIsBlockedOrDeleted() const {
  // Success is tested first, so setSuccess(true) outweighs a stored 401 or code 17.
  if (success_) return false;
  if (unauthorized_) return true;
  return errorCode_ && (*errorCode_ == kDeactivatedUserCode || *errorCode_ == kDeletedUserCode);
}

std::string ORVHubResponse::description() const {
  // A failure without a code prints errorCode 0, just like a reply that sent 0.
  return "success: " + std::to_string(success_ ? 1 : 0) + ", msg: " + msg_.value_or("") +
         ", errorCode: " + std::to_string(errorCode_.value_or(0)) +
         ", userMsg: " + errorUserMsg().value_or("") + " ";
}
