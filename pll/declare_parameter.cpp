/*
 * Gives a parameter its name, owner and id, and links it into the object's tree without passing
 * ownership.
 */
#include "pll/declare_parameter.h"

#include "elements/el_object.h"
#include "elements/el_variable.h"

void DeclareParameter(ELObject& object, ELVariable& parameter, const char* name, int id) {
    parameter.name = name;
    parameter.owner = static_cast<YADataSource*>(&object);
    parameter.parameterId = id;
    object.AddChildNotOwned(&parameter);
}
