#pragma once

// Installs what the networking library makes: the framed socket the
// application's connection registry asks for, and its preparation.
void RegisterNetworkLibrary();
