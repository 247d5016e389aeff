#pragma once
// Who keeps the live window's share-area selector: the window itself for now,
// the stage control later. The player overlay's start-sharing action and the
// stage's live switch reach the selector only through this.
class CYnChoiceShareRect;

class IYnShareAreaOwner
{
public:
    virtual ~IYnShareAreaOwner() = default;
    // The selector, or null until it was first shown.
    virtual CYnChoiceShareRect* shareArea() = 0;
    // Creates the selector on first use (its confirmation starts the share,
    // its changes move the capture), puts it in its selection look and
    // shows it.
    virtual void showShareArea() = 0;
    // Hides the selector when it exists.
    virtual void hideShareArea() = 0;
};
