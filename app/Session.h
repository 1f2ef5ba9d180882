// The program as a member of the user's session: it takes no text, so it asks for no
// input method; Qt's own texts speak the user's language; and a logout ends it at
// once, never to be started again by the next login, as it keeps nothing between runs.
#pragma once

namespace session {

// Before the QApplication: no input-method module is loaded (not even Qt's compose
// module), so start-up never waits on an input-method daemon and nothing comes
// between a key and the windows.
void DeclineInputMethods();

// Once the application exists: Qt's own texts (a scroll bar's context menu, ...) are
// translated into the user's language where Qt's translations have it.
void TranslateQtTexts();

// Once the application exists: the session manager is told not to restart the
// program, and a request to end the program (the session's logout, the main window
// closed) ends it at once, whatever window is shown.
void EndWithTheSession();

}  // namespace session
