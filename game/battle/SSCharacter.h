#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/anim/Player.h"
#include "engine/layout/TimelineAction.h"
#include "game/battle/CharacterBase.h"

// The common base of the characters: the animation player that hangs on a node of the character's
// orbit layout, the orbit layout's points and timeline, and the saved frames of idle animations.
//
// Idle animations and orbit timelines are paused and advanced by hand once per battle frame
// (ssStep, stepOrbit), so that they move 60 animation frames per second at either frame interval.
class SSCharacter : public CharacterBase {
public:
    ~SSCharacter() override;

    // The four points answer the child's position converted by its parent into world coordinates;
    // none when the child is missing or has no parent.
    Position getFootPosition() override { return pointPosition(moveNode); }
    Position getAttackPosition() override { return pointPosition(atkNode); }
    Position getHitPosition() override { return pointPosition(dmgNode); }
    Position getHpBarPosition() override { return pointPosition(hpNode); }

    // Creates the animation player on `parent`. A path ending in ".ssbp" is registered, its file name
    // (without folders and ".ssbp") becomes the data name, and the saved effect level becomes the
    // quality level; any other path leaves an empty player (nothing plays). Enemies and heroes.
    void ssAdd(engine::Node* parent, const std::string& path);
    // The same with a given data name; neither keeps the data name nor sets the quality level.
    void ssAdd(engine::Node* parent, const std::string& path, const std::string& dataName);

    // "pack/animation"; loop count 0 repeats for ever, 1 plays once.
    void ssPlay(const std::string& animationName, int loopCount, int startFrame);
    void ssPause();
    void ssStop();
    // One hand step of the paused animation (2 frames at a 1/30-s interval, 4 at 1/15 s, else 1);
    // animations of fewer than two frames are only paused.
    void ssStep();
    // One hand step of the orbit timeline, wrapping past its end frame.
    void stepOrbit();

    using engine::Node::setColor;
    void setColor(int r, int g, int b);
    // Replaces the player's play-end callback.
    void setSSCallback(std::function<void()> callback);

    void saveSSCurrentFrame(const std::string& animationName, int frame);
    // 0 when nothing is saved under the name.
    int loadSSCurrentFrame(const std::string& animationName) const;

    std::string getSSPackName() const;
    std::string getSSAnimeName() const;
    int getSSCurrentFrame() const;

    ss::Player* getSSPlayer() const { return ssPlayer; }
    const std::string& getDataName() const { return dataName; }
    engine::TimelineAction* getOrbitTimeline() const { return orbitTimeline; }

    // The hand step for a frame interval: 2 at 1/30 s, 4 at 1/15 s, otherwise 1.
    static int stepSizeFor(float animationInterval);

protected:
    // Remembers the orbit layout's points (searched by name below `orbitRoot`) and its timeline.
    // Called once at set-up; either argument may be null.
    void setOrbit(engine::Node* orbitRoot, engine::TimelineAction* timeline);

    // Shared references for the heroes and the player character: the node is retained once and
    // handed to the autorelease pool (its count is unchanged after the frame), and the reference's
    // deleter releases it. The node lives while a reference exists or the scene graph holds it.
    template <class T>
    static std::shared_ptr<T> shareRetained(T* node) {
        node->retain();
        node->autorelease();
        return std::shared_ptr<T>(node, [](T* n) { n->release(); });
    }
    // Shared references for the enemies: the deleter removes the node from its parent (with
    // clean-up) and drops the creation reference, so the node lives exactly as long as the
    // references to it.
    template <class T>
    static std::shared_ptr<T> shareRemoving(T* node) {
        return std::shared_ptr<T>(node, [](T* n) {
            n->removeFromParentAndCleanup(true);
            n->release();
        });
    }

    ss::Player* ssPlayer = nullptr;  // owned by the scene graph once added
    std::map<std::string, int> savedFrames;
    engine::TimelineAction* orbitTimeline = nullptr;  // retained
    std::string dataName;

private:
    static Position pointPosition(engine::Node* point);
    void createPlayer(engine::Node* parent);

    engine::Node* moveNode = nullptr;  // the orbit points, retained
    engine::Node* atkNode = nullptr;
    engine::Node* dmgNode = nullptr;
    engine::Node* hpNode = nullptr;
};
