/* A skin for the tests: a text box colour that no style picks by itself. */
QLineEdit { background-color: #204060; }
