#pragma once

#include "gui/widgets/choice_box.h"

#include <QString>

// The user picks a text from a box's list, as a click on it would: the box shows it and says it
// was chosen, also when it was shown already. A text the list lacks is shown as a settings file
// would show it, and nothing is chosen.
inline void choose(ChoiceBox *box, const QString &text)
{
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) {
        box->show_text(text);
        return;
    }
    box->setCurrentIndex(index);
    emit box->activated(index);
}
