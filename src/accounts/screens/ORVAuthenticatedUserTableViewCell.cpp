#include "accounts/screens/ORVAuthenticatedUserTableViewCell.h"
