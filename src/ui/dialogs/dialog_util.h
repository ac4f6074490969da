// Small pieces the dialogs share: the OK/Cancel button row with the
// language's "Cancel", and texts to and from the 8-bit program texts.
#pragma once

#include <QDialogButtonBox>
#include <QString>

namespace veltra {

// OK and Cancel (text 84), wired to accept and reject of `dialog`.
QDialogButtonBox* OkCancelButtons(class QDialog* dialog);
// Sets the captions of a button row made by OkCancelButtons again.
void RecaptionOkCancel(QDialogButtonBox* box);

}  // namespace veltra
