#pragma once

#include <QString>
#include <QtGlobal>

class Workspace;

// One work area of the window: its workspace (a session model with its
// screen), its id, the name and colour the operator gave it, and whether
// output arrived while it was out of sight.
struct Area {
    int id = 0;                     // never changes while the area lives
    QString name;                   // given by the operator; empty shows the account
    int colour = -1;                // index into AreaPalette; -1: none
    Workspace* workspace = nullptr; // owned by the window's WorkAreas
    bool unseen = false;            // output came while out of sight
    quint64 seenRevision = 0;       // the model's text revision last looked at
};
