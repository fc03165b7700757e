#pragma once
// The sheets the main screen embeds in the program, by identifier.

#include <map>

#include "ui/app/QLMMainViewController.hpp"

std::map<QLMSheet::Identifier, QLMMainViewController::SheetFactory> programSheets();
