#pragma once
// Drawing defaults handed to the constructors of frames, and the rectangle
// drawing object, which is also the base of every frame that shows a plot, a
// formatted-text result or a schematic on a worksheet.
//
// Rectangle record after the uint16 type code: frame left, top, right, bottom,
// pen width, pen style (int32), line colour (uint32).
// Text form: {4 {l:0,t:90,r:300,b:0}1 0 0 }  (frame, width, style, colour).

#include "drawing/draw_object.h"

class CYAWorkbookDoc;

struct YADrawOptions {
    int penWidth = 1;
    qw::Colour lineColour = qw::kBlack;
    int lineStyle = qw::PenSolid;
    qw::Colour textColour = qw::kBlack;
    int textFlags = 33; // left aligned, anchor at the bottom
    int dotRadius = 3;
    CYADoc* worksheet = nullptr;
    CYAWorkbookDoc* workbook = nullptr;
};

class YADrawRectangle : public DrawObject {
public:
    // Handle types: the corners and edge middles of the frame, and the whole
    // frame (moves it, keeping its size). Classes built on the rectangle
    // number their own handles from kFirstOwnHandle on.
    enum Handle : int {
        kHandleLeftBottom = 1,
        kHandleBottom = 2,
        kHandleRightBottom = 3,
        kHandleLeft = 4,
        kHandleRight = 5,
        kHandleLeftTop = 6,
        kHandleTop = 7,
        kHandleRightTop = 8,
        kHandleWholeFrame = 9,
        kFirstOwnHandle = 20,
    };

    // An empty rectangle for reading: width 1, black, solid.
    YADrawRectangle();
    explicit YADrawRectangle(const YADrawOptions& options);

    void SetRect(const qw::Rect& rect) override;
    void Serialize(qw::Archive& ar) override;
    void WriteText(std::ostream& stream) const override;
    void ReadText(std::istream& stream) override;
    int GetTypeCode() const override { return DrawTypeCode::Rectangle; }
    void ToggleHighlight() override;
    void Draw(qw::DeviceContext& dc, bool erase) override;
    int CreateHandles(SelectionManager* selection, bool placing) override;
    bool IsInsideRect(const qw::Rect& rect) const override;
    std::unique_ptr<DrawObject> Clone(bool deep) const override;
    std::string Dump(bool withBounds) const override;
    bool AssignFrom(const DrawObject& copy, CYADoc* worksheet) override;
    // True within `tolerance` of the outline, false well inside or outside.
    bool HitTest(qw::Point p, int tolerance) const override;
    void MoveHandle(int handleType, qw::Point p) override;
    // Moves the corner, edge or whole frame that the handle type names.
    void DragHandle(int handleType, qw::Point p) override;
    void Offset(qw::Size delta) override;
    // While drawing: the left-top handle sets (left, top), the right-bottom
    // one sets (right + 1, bottom - 1).
    void SetHandlePoint(int handleType, qw::Point p) override;
    void GetHandlePoints(int handleType, qw::Point* out, int count) const override;
    int OnViewCommand(int command, int value, const YADrawOptions* options) override;
    // Bounds = the frame with right + 1 and bottom - 1, normalised.
    void RecalcBounds() override;

    // As placed by the user, not normalised.
    qw::Rect frame{};
    int penWidth = 1;
    qw::Colour lineColour = qw::kBlack;
    int penStyle = qw::PenSolid;

protected:
    YADrawRectangle(const YADrawRectangle&) = default;

    // The rectangle's record and text form under a type code of its own, for
    // the frames built on it.
    void StoreRecord(int typeCode, qw::Archive& ar) const;
    // The record's fields after the type code; `frameName` names the frame in
    // the error for a coordinate out of range.
    void LoadFields(qw::Archive& ar, const char* frameName);
    void WriteTextAs(int typeCode, std::ostream& stream) const;
    // Takes frame and pen of another rectangle; false when they are the same
    // already.
    bool TakeStyle(const YADrawRectangle& other);
};

// Bounds of a frame: the rectangle with right + 1 and bottom - 1, normalised,
// and widened by 1 on each side where it is narrower than 2.
qw::Rect FrameBounds(const qw::Rect& frame);
