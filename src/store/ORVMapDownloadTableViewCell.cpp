/*
 * Constructs the cell in the default style; its labels and progress bar start null.
 */
#include "store/ORVMapDownloadTableViewCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

ORVMapDownloadTableViewCell::ORVMapDownloadTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
