// The backend client in one include: settings, the context and its applications, sign-in,
// databases, callable functions, remote configuration, deep links and the start-up check.
#pragma once

#include "platform/net/auth.hpp"
#include "platform/net/command_line.hpp"
#include "platform/net/context.hpp"
#include "platform/net/crash_reporting.hpp"
#include "platform/net/database.hpp"
#include "platform/net/deep_links.hpp"
#include "platform/net/errors.hpp"
#include "platform/net/functions.hpp"
#include "platform/net/remote_config.hpp"
#include "platform/net/settings.hpp"
