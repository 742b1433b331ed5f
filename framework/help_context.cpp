/*
 * Opens help for a request's topic when it carries an id.
 */
#include "framework/help_context.h"

#include "platform/ui_services.h"

int YAHelpContext::ShowHelp() const {
    if (helpId == 0) return 0;
    qw::ShowHelp(helpId);
    return 1;
}
