#include "social/sharing/ORVSocialViewController.h"
