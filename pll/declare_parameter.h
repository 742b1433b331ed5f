#pragma once
// How every PLL model object puts its parameters into its tree.

class ELObject;
class ELVariable;

// Gives the parameter its name, the object's data-source part as owner and
// its id, and links it into the object's tree; the object keeps ownership.
void DeclareParameter(ELObject& object, ELVariable& parameter, const char* name, int id);
