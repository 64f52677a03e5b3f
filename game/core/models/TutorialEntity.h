#pragma once

#include <string>

// A page of "tutorials" (or the backup help page 14 of "help_backup_savedata").
class TutorialEntity {
public:
    int id = 0;  // the page asked for
    std::string title;
    std::string description;
};
