#pragma once
// The model objects of one design, created in the order the document keeps
// them: each registers itself with the design context and is bound to its
// object template from the application's template manager.

#include <memory>
#include <vector>

class ELObject;
class QorDesignContext;
class YAWorkbookDocObject;

// Creates every model object this program has, in the fixed creation order,
// registered on `context`. The objects must be destroyed before the context;
// destroy them in reverse order (the vector's own order of destruction is
// front to back, so call clear() through DestroyDesignModels).
std::vector<std::unique_ptr<ELObject>> CreateDesignModels(YAWorkbookDocObject* document,
                                                          QorDesignContext& context);

// Destroys the objects last-created first, so that no object outlives one it
// was created after.
void DestroyDesignModels(std::vector<std::unique_ptr<ELObject>>& models);
