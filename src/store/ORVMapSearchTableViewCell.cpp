/*
 * Constructs the cell in the default style; its image view and labels start null.
 */
#include "store/ORVMapSearchTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVMapSearchTableViewCell::ORVMapSearchTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
