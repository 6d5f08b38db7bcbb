#pragma once

// The partner-application promotion (built next).
class ORVThirdPartyPromoManager {
 public:
  static bool checkIfPromoTime();
};
