#include "booking/ORVThirdPartyPromoManager.h"

bool ORVThirdPartyPromoManager::checkIfPromoTime() { return false; }
