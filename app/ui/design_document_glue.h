#pragma once
// Makes the design document the application's document: the document
// template's factory, the services the document asks of the windows (its tab
// bar, its parameter list, help, the browser, the design's dialogs), the
// specification a new design starts from, and the Design menu.

class CNuskApp;

void InstallDesignDocument(CNuskApp& app);
