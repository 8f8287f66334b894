#pragma once

class QLayout;

// Empties `layout`: its widgets leave the tree at once (a rebuilt view is looked up by
// name) and are deleted later, because the button that asked for the rebuild may still
// be on the stack.
void clearLayoutLater(QLayout* layout);
