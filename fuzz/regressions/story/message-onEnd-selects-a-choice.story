== build.json
{"scenes":["Fuzz"]}
== Scenes/Fuzz.json
{"scene": "Fuzz", "objects": [
  {"name": "Narrative", "components": [{"$type": "NarrativeManager"}]},
  {"name": "Events", "children": [
    {"name": "E0", "components": [{"$type": "NarrativeEvent", "trigger_type": "AtStart", "dialogue_type": "InGame"}],
     "children": [
       {"name": "L0", "components": [
         {"$type": "DialogueChoice", "text": "c"},
         {"$type": "DialogueMessage", "text": "a", "duration": 0.1,
          "onEnd": [{"target": {"ref": "/Narrative"}, "component": "NarrativeManager", "method": "SelectChoice", "argument": 0}]}]}]}]}]}
== play
steps 30
