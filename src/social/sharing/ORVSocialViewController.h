#pragma once

// The community screen (built next).
class ORVSocialViewController {};
